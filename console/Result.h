// How the program says that something failed: a Result holds the value or
// the failure, never both. The failure is one text, written for the person
// who reads it: the player's words on the screen ("File not found"), or the
// line a program prints on standard error after "grulk: ".
//
// Every operation that can fail returns a Result (Result<void> when it has
// no value). The only thrown type is ProgramExit (console/Platform.h): a key
// wait deep inside a command ends the whole game, and unwinding is the one
// way out that does not pass a check through every command.
#pragma once

#include <cassert>
#include <optional>
#include <string>
#include <utility>

namespace grulk {

struct Failure {
    std::string text;
};

inline Failure failure(std::string text) { return Failure{std::move(text)}; }

// The value or the failure's text; an optional beside a string rather than
// a variant, whose visiting code the page's download would carry for every T.
template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : value_(std::move(value)) {}
    Result(Failure failed) : error_(std::move(failed.text)) {}

    bool ok() const { return value_.has_value(); }
    explicit operator bool() const { return ok(); }

    // The value; only when ok() (checked in debug builds).
    T& value() {
        assert(ok());
        return *value_;
    }
    const T& value() const {
        assert(ok());
        return *value_;
    }
    T& operator*() { return value(); }
    const T& operator*() const { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    // The failure's text; only when !ok().
    const std::string& error() const { return error_; }

private:
    std::optional<T> value_;
    std::string error_;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Failure failed) : error_(std::move(failed.text)), failed_(true) {}

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const std::string& error() const { return error_; }

private:
    std::string error_;
    bool failed_ = false;
};

}  // namespace grulk
