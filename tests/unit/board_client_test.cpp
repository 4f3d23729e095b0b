/*
 * Checks which board addresses are accepted, which recordings may be sent, and how the file of
 * names and secrets is written. The address and recording tests feed literal strings to one
 * function each and look at the parsed parts or the reason for refusal. The file test works on the
 * real disk, in a folder it makes and removes. The tests share no state, so they can run in any
 * order.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include <gtest/gtest.h>

#include "platforms/terminal/DiskFiles.h"
#include "programs/terminal/BoardClient.h"
#include "programs/terminal/BoardCommands.h"
#include "support/ResultChecks.h"

using namespace grulk;

namespace {

TEST(BoardClient, AnAddressIsHttpsOrPlainHttpOnlyToThisMachine) {
    // The defaults let a refused row stop after its nullptr.
    struct Case {
        const char* url;
        const char* text;  // nullptr: refused
        const char* port = "";
        const char* base = "";
    };
    // One trailing slash is dropped: ":8443/grulk/" gives port "8443" and base "/grulk", while a
    // bare "/" leaves the base empty. Without a port in the address, https gives "443" and http
    // "80".
    const Case cases[] = {
        {"https://board.example.org", "https://board.example.org", "443"},
        {"https://board.example.org:8443/grulk/", "https://board.example.org:8443/grulk", "8443", "/grulk"},
        {"http://127.0.0.1:8631", "http://127.0.0.1:8631", "8631"},
        {"http://127.1.2.3", "http://127.1.2.3", "80"},
        {"http://localhost:9/", "http://localhost:9", "9"},
        {"http://[::1]:8631", "http://[::1]:8631", "8631"},
        {"https://[2001:db8::1]", "https://[2001:db8::1]", "443"},
        // The secret would travel in the clear.
        {"http://board.example.org", nullptr},
        {"http://192.168.1.2:8631", nullptr},
        {"http://[2001:db8::1]", nullptr},
        {"http://127.0.0.1.example.org", nullptr},
        {"http://localhost.example.org", nullptr},
        // Not an address of a board.
        {"ftp://127.0.0.1", nullptr},
        {"127.0.0.1:8631", nullptr},
        {"https://", nullptr},
        {"https://:443", nullptr},
        {"https://host:0", nullptr},
        {"https://host:65536", nullptr},
        {"https://host:12ab", nullptr},
        {"https://user@host", nullptr},
        {"https://host/?secret=1", nullptr},
        {"https://[::1", nullptr},
    };
    for (const Case& c : cases) {
        const auto address = boardAddress(c.url);
        // A refused row ends here, since the checks below read through the address and need a
        // success.
        if (c.text == nullptr) {
            EXPECT_FALSE(address) << c.url;
            continue;
        }
        ASSERT_TRUE(address) << c.url << ": " << address.error();
        EXPECT_EQ(address->text, c.text);
        EXPECT_EQ(address->port, c.port) << c.url;
        EXPECT_EQ(address->base, c.base) << c.url;
    }
    EXPECT_NE(boardAddress("http://example.org").error().find("in the clear"), std::string::npos);
}

TEST(BoardClient, OnlyGamesThatReadNoFileAreForTheBoard) {
    // The head stops before the load line so that each case can add its own: "load -" for no saved
    // game, "load :name" for one.
    const std::string head = "grulk-recording 1\nprogram grulk 1.0\nseed 5\n";
    const std::string play = "0.1 clock 43200\n0.2 key :%20\n0.3 key :q\n0.4 end exit 0\n";
    EXPECT_FALSE(whyNotSendable(head + "load -\n" + play));
    const auto loaded = whyNotSendable(head + "load :saved.grk\n" + play);
    ASSERT_TRUE(loaded);
    EXPECT_NE(loaded->find("saved game"), std::string::npos);
    // Nothing is loaded at the start here, so the read event alone must cause the refusal.
    const auto read = whyNotSendable(head + "load -\n0.1 clock 43200\n0.2 read :g.grk ok :1,2\n" + play);
    ASSERT_TRUE(read);
    EXPECT_NE(read->find("during play (L)"), std::string::npos);
    // A key that names a file is typed, not read.
    EXPECT_FALSE(whyNotSendable(head + "load -\n0.2 key :read\n" + play));
}

TEST(BoardClient, TheNamesSecretsAreKeptInAPrivateFile) {
    char folder[] = "/tmp/grulk-names-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/board-names";
    std::ofstream(path) << "old\n";
    // Starting from a file others can read shows that replacing it also narrows its mode to 0600.
    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    EXPECT_TRUE(wentAs(replacePrivateFileOnDisk(path, "a\tb\tc\n"), ""));
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(info.st_mode & 07777, 0600U);
    const Result<FileBytes> read = readFileFromDisk(path, 100);
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(read->bytes, "a\tb\tc\n");
    // No file exists under this name yet, so the mode cannot come from an earlier one.
    const std::string fresh = std::string(folder) + "/new";
    EXPECT_TRUE(wentAs(replacePrivateFileOnDisk(fresh, "x"), ""));
    ASSERT_EQ(stat(fresh.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600U);
    std::remove(path.c_str());
    std::remove(fresh.c_str());
    // rmdir removes only an empty folder, so both files go first.
    rmdir(folder);
}

}  // namespace
