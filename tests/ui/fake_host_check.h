#pragma once

// How the fake host reports a use no user or host could make (an unknown control, a dialog left
// open, a child dialog without its parent). In the tests it fails the running test; in the fuzzers
// (KORVAN_FAKE_HOST_ABORTS) it prints what happened and aborts, so that libFuzzer keeps the input.

#ifndef KORVAN_FAKE_HOST_ABORTS

#include <gtest/gtest.h>

#define FAKE_HOST_FAILURE() ADD_FAILURE()
#define FAKE_HOST_CHECK(condition) EXPECT_TRUE(condition)

#else

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace korvan::fake_host_check {

// Collects the streamed description and aborts at the end of the statement.
class Abort {
  public:
    Abort(const char* file, int line, const char* condition) : file_(file), line_(line) {
        out_ << condition;
    }
    Abort(const Abort&) = delete;
    Abort& operator=(const Abort&) = delete;
    ~Abort() {
        std::fprintf(stderr, "%s:%d: fake host: %s\n", file_, line_, out_.str().c_str());
        std::abort();
    }
    template <typename T>
    Abort& operator<<(const T& value) {
        out_ << value;
        return *this;
    }

  private:
    const char* file_;
    int line_;
    std::ostringstream out_;
};

}  // namespace korvan::fake_host_check

#define FAKE_HOST_FAILURE() ::korvan::fake_host_check::Abort(__FILE__, __LINE__, "")
// The switch keeps a following `else` of the caller from binding to the `if` inside.
#define FAKE_HOST_CHECK(condition)                                                     \
    switch (0)                                                                         \
    case 0:                                                                            \
    default:                                                                           \
        if (condition) {                                                               \
        } else                                                                         \
            ::korvan::fake_host_check::Abort(__FILE__, __LINE__, #condition " is false: ")

#endif
