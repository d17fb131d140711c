// GIF89a encoding: header, palette, looping, per-frame control blocks and a
// plain LZW compressor with variable code widths and dictionary resets.
#include "gif.h"

#include <algorithm>

namespace assetgen {

namespace {

constexpr int kMaxCodeBits = 12;
constexpr int kDictionarySize = 1 << kMaxCodeBits;  // 4096 codes
constexpr int kSubBlockMax = 255;
// The last sub-block holds at least this many bytes, enough for the final
// pixel code, the end code and padding, so a decoder that stops reading at
// the last pixel has already taken in the end of the data.
constexpr std::size_t kLastSubBlockMin = 4;
constexpr std::uint8_t kDisposeToBackground = 2;

// Packs codes least significant bit first, as GIF wants them.
class BitPacker {
public:
    void put(int code, int width) {
        accumulator_ |= static_cast<std::uint32_t>(code) << bitCount_;
        bitCount_ += width;
        while (bitCount_ >= 8) {
            bytes_.push_back(static_cast<std::uint8_t>(accumulator_ & 0xFF));
            accumulator_ >>= 8;
            bitCount_ -= 8;
        }
    }
    std::vector<std::uint8_t> finish() {
        if (bitCount_ > 0) bytes_.push_back(static_cast<std::uint8_t>(accumulator_ & 0xFF));
        accumulator_ = 0;
        bitCount_ = 0;
        return std::move(bytes_);
    }

private:
    std::uint32_t accumulator_ = 0;
    int bitCount_ = 0;
    std::vector<std::uint8_t> bytes_;
};

// The LZW code stream for the indices, before splitting into sub-blocks.
std::vector<std::uint8_t> lzwCodes(const std::vector<std::uint8_t>& indices, int minCodeSize) {
    const int clearCode = 1 << minCodeSize;
    const int endCode = clearCode + 1;
    // dictionary[prefix * 256 + next] = code of that string, 0 when absent.
    std::vector<std::uint16_t> dictionary(static_cast<std::size_t>(kDictionarySize) * 256, 0);
    int nextCode = endCode + 1;
    int width = minCodeSize + 1;
    BitPacker out;

    // Emits a code, then widens codes exactly when the decoder will.
    auto emit = [&](int code) {
        out.put(code, width);
        if (nextCode >= (1 << width) && width < kMaxCodeBits) ++width;
    };

    out.put(clearCode, width);
    int prefix = indices.front();
    for (std::size_t i = 1; i < indices.size(); ++i) {
        const std::size_t key = static_cast<std::size_t>(prefix) * 256 + indices[i];
        if (dictionary[key] != 0) {
            prefix = dictionary[key];
            continue;
        }
        emit(prefix);
        if (nextCode < kDictionarySize) {
            dictionary[key] = static_cast<std::uint16_t>(nextCode++);
        } else {
            out.put(clearCode, width);
            std::fill(dictionary.begin(), dictionary.end(), 0);
            nextCode = endCode + 1;
            width = minCodeSize + 1;
        }
        prefix = indices[i];
    }
    emit(prefix);
    out.put(endCode, width);
    return out.finish();
}

void putWord(std::vector<std::uint8_t>& out, int value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

void putText(std::vector<std::uint8_t>& out, const char* text) {
    for (const char* c = text; *c != '\0'; ++c) out.push_back(static_cast<std::uint8_t>(*c));
}

// Bits per index for a palette of this many colours (at least 2, as LZW needs).
int paletteBits(std::size_t colours) {
    int bits = 2;
    while ((std::size_t{1} << bits) < colours) ++bits;
    return bits;
}

void putHeader(std::vector<std::uint8_t>& out, const GifAnimation& a, int bits) {
    putText(out, "GIF89a");
    putWord(out, a.width);
    putWord(out, a.height);
    const int colourResolution = 7;  // 8 bits per primary
    out.push_back(static_cast<std::uint8_t>(0x80 | (colourResolution << 4) | (bits - 1)));
    out.push_back(a.transparentIndex);  // background colour index
    out.push_back(0);                   // square pixels
    for (std::size_t i = 0; i < (std::size_t{1} << bits); ++i) {
        const Rgba c = i < a.palette.size() ? a.palette[i] : Rgba{};
        out.insert(out.end(), {c.r, c.g, c.b});
    }
}

void putLoopForever(std::vector<std::uint8_t>& out) {
    out.insert(out.end(), {0x21, 0xFF, 0x0B});
    putText(out, "NETSCAPE2.0");
    out.insert(out.end(), {0x03, 0x01});
    putWord(out, 0);  // 0 = loop forever
    out.push_back(0);
}

void putFrameControl(std::vector<std::uint8_t>& out, const GifAnimation& a) {
    out.insert(out.end(), {0x21, 0xF9, 0x04});
    const std::uint8_t hasTransparency = 1;
    out.push_back(static_cast<std::uint8_t>((kDisposeToBackground << 2) | hasTransparency));
    putWord(out, a.delayCentiseconds);
    out.push_back(a.transparentIndex);
    out.push_back(0);
}

void putImageDescriptor(std::vector<std::uint8_t>& out, const GifAnimation& a) {
    out.push_back(0x2C);
    putWord(out, 0);
    putWord(out, 0);
    putWord(out, a.width);
    putWord(out, a.height);
    out.push_back(0);  // global palette, not interlaced
}

}  // namespace

std::vector<std::uint8_t> compressIndices(const std::vector<std::uint8_t>& indices, int minCodeSize) {
    const std::vector<std::uint8_t> codes = lzwCodes(indices, minCodeSize);
    std::vector<std::uint8_t> out{static_cast<std::uint8_t>(minCodeSize)};
    std::size_t pos = 0;
    while (pos < codes.size()) {
        const std::size_t left = codes.size() - pos;
        std::size_t take = std::min<std::size_t>(left, kSubBlockMax);
        if (left > kSubBlockMax && left - kSubBlockMax < kLastSubBlockMin) take = left - kLastSubBlockMin;
        out.push_back(static_cast<std::uint8_t>(take));
        out.insert(out.end(), codes.begin() + static_cast<std::ptrdiff_t>(pos),
                   codes.begin() + static_cast<std::ptrdiff_t>(pos + take));
        pos += take;
    }
    out.push_back(0);
    return out;
}

std::vector<std::uint8_t> encodeGif(const GifAnimation& animation) {
    const int bits = paletteBits(animation.palette.size());
    std::vector<std::uint8_t> out;
    putHeader(out, animation, bits);
    putLoopForever(out);
    for (const auto& frame : animation.frames) {
        putFrameControl(out, animation);
        putImageDescriptor(out, animation);
        const std::vector<std::uint8_t> data = compressIndices(frame, bits);
        out.insert(out.end(), data.begin(), data.end());
    }
    out.push_back(0x3B);
    return out;
}

}  // namespace assetgen
