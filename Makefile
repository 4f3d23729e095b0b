# A thin front over CMake's presets (CMakePresets.json): `make play` builds
# and starts the game, `make test` builds and runs every test, `make bench`
# prints the measurements. Ninja's --quiet keeps a build silent except for
# what the compiler says.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: play test sanitize bench fuzz format install uninstall clean web-site web web-bench deb source-package

# The game starts in play/, which keeps its saved games and printouts (make
# clean leaves it). The build says nothing when there is nothing to build,
# and a game ended by Ctrl-C ends make quietly: the shell's trap keeps it
# alive to the game's end, which is the player's choice, not a failure.
play:
	@tools/setup.sh play
	@cmake --preset default -DGRULK_TESTS=OFF -DGRULK_BENCHMARKS=OFF >/dev/null
	@out=$$(cmake --build --preset default --target grulk -j $(JOBS) -- --quiet 2>&1); status=$$?; \
	  [ -z "$$out" ] || printf '%s\n' "$$out" | grep -vx 'ninja: no work to do\.' || true; exit $$status
	@mkdir -p play && cd play && trap : INT && { $(CURDIR)/build/grulk; status=$$?; [ $$status -ne 130 ] || status=0; exit $$status; }

# Unit, soak, end-to-end, replay, install, layer and format tests, then the
# page in Debian's chromium (label web).
test:
	@tools/setup.sh test
	@cmake --preset default -DGRULK_TESTS=ON -DGRULK_BENCHMARKS=ON >/dev/null && echo "configured: build"
	@cmake --build --preset default -j $(JOBS) -- --quiet && echo "built: build"
	@tools/run-tests.sh default $(JOBS)

sanitize:
	@tools/setup.sh test
	@cmake --preset sanitize >/dev/null && echo "configured: build-sanitize"
	@cmake --build --preset sanitize -j $(JOBS) -- --quiet && echo "built: build-sanitize"
	@tools/run-tests.sh sanitize $(JOBS)

bench:
	@tools/setup.sh test
	@cmake --preset default -DGRULK_BENCHMARKS=ON >/dev/null
	@cmake --build --preset default -j $(JOBS) -- --quiet
	./build/bench/grulk_benchmarks
	./build/bench/grulk_terminal_bench ./build/grulk
	./build/bench/grulk_kept_games_bench ./build/grulk
	./build/bench/grulk_board_bench tests/replays/death.rec
	python3 bench/board_scale.py ./build/grulk-server ./build/bench/grulk_board_bench tests/replays/death.rec
	@bash -c 'time (for i in $$(seq 300); do ./build/grulk --replay tests/replays/death.rec --screens >/dev/null; done)' 2>&1 | grep real | sed 's/^/300 replays with --screens: /'
	./build/bench/grulk_slow_clients 32

fuzz:
	@tools/setup.sh fuzz
	tools/fuzz.sh $(or $(SECONDS_TO_FUZZ),60)

# The house style, with Debian's clang-format-14 (the check is a test).
format:
	@tools/setup.sh format
	tools/format.sh --fix

# The program, its manual page, the desktop entry, its icon and the AppStream
# data, under PREFIX (below DESTDIR when given); `make uninstall` with the same
# DESTDIR removes them, and the folders the install made, as
# build/installed.txt lists them.
PREFIX ?= /usr/local
install:
	@tools/setup.sh play
	@cmake --preset default -DGRULK_TESTS=OFF -DGRULK_BENCHMARKS=OFF -DCMAKE_INSTALL_PREFIX=$(PREFIX) >/dev/null
	@cmake --build --preset default --target grulk -j $(JOBS) -- --quiet
	@DESTDIR=$(DESTDIR) packaging/install.sh build

uninstall:
	@DESTDIR=$(DESTDIR) packaging/uninstall.sh build

# The browser version: the static site in build-web/site/; `make web` serves it locally.
web-site:
	@tools/setup.sh web
	@tools/web-site.sh

web: web-site
	@echo "Grulk on http://127.0.0.1:$(or $(PORT),8080)/ (Ctrl-C ends it)"
	@python3 tools/serve-site.py build-web/site $(or $(PORT),8080)

# The page measured in chromium, run from the page tests' copy in build/web-tests.
web-bench:
	@tools/setup.sh web
	@bash tests/web/run.sh $(CURDIR) $(CURDIR)/build bench.mjs

# The Debian packages, with dpkg-buildflags' flags: the game's,
# build-deb/grulk_VERSION_ARCH.deb, and the operators' server,
# build-deb/grulk-server_VERSION_ARCH.deb, dated by the last commit unless
# SOURCE_DATE_EPOCH is set.
deb:
	@tools/setup.sh deb
	@packaging/build-deb.sh . build-deb

# The source package and its binary packages (grulk, grulk-server), built by
# dpkg-buildpackage from a copy: build-deb/debian/grulk_VERSION.dsc and the rest.
source-package:
	@tools/setup.sh source-package
	@packaging/build-source-package.sh . build-deb/debian

clean:
	rm -rf build build-release build-sanitize build-fuzz build-web build-deb
