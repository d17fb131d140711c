// The console: a line a stream cannot take is dropped without silencing the
// stream. (The process around it on POSIX systems: console_posix_test.cpp.)
#include "platform/console.h"
#include "platform/process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <iostream>
#include <streambuf>
#include <string>

namespace {

// A stream buffer that refuses its first writes, as a full disk or a pipe
// that is full for a moment does, then takes everything.
class RefusingBuffer : public std::streambuf {
public:
    explicit RefusingBuffer(int refusals) : refusalsLeft_(refusals) {}
    const std::string& text() const { return text_; }

protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        if (refusalsLeft_ > 0) {
            --refusalsLeft_;
            return 0;
        }
        text_.append(s, static_cast<std::size_t>(n));
        return n;
    }
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        const char ch = traits_type::to_char_type(c);
        return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
    }

private:
    int refusalsLeft_;
    std::string text_;
};

TEST(Console, RefusedLineIsDroppedAndTheNextGetsThrough) {
    RefusingBuffer buffer(1);
    std::ostream stream(&buffer);
    writeLine(stream, "Tomato Points: 1");
    writeLine(stream, "Tomato Points: 2");
    writeLine(stream, "Tomato Points: 3");
    EXPECT_EQ(buffer.text(), "Tomato Points: 2\nTomato Points: 3\n");
    EXPECT_TRUE(stream.good());
}

}  // namespace
