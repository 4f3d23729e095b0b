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

#include <string>
#include <utility>
#include <variant>

namespace grulk {

struct Failure {
    std::string text;
};

inline Failure failure(std::string text) { return Failure{std::move(text)}; }

template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : held_(std::move(value)) {}
    Result(Failure failed) : held_(std::move(failed)) {}

    bool ok() const { return held_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() { return std::get<0>(held_); }
    const T& value() const { return std::get<0>(held_); }
    T& operator*() { return value(); }
    const T& operator*() const { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    // The failure's text; only when !ok().
    const std::string& error() const { return std::get<1>(held_).text; }

private:
    std::variant<T, Failure> held_;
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
