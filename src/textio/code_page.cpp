#include "textio/code_page.h"

#include "textio/errors.h"
#include "textio/utf.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <iterator>
#include <langinfo.h>
#include <mutex>

namespace chisq {
namespace {

static_assert(std::endian::native == std::endian::little, "UTF-16 is converted as UTF-16LE");
constexpr const char* utf16Name = "UTF-16LE";
constexpr const char* utf8Name = "UTF-8";

constexpr char unrepresentable = '?';
constexpr char16_t replacementCharacter = 0xFFFD;
constexpr size_t iconvFailed = static_cast<size_t>(-1);

constexpr const char* windowsJapaneseName = "CP932";

// Names under which glibc reports a plain C/POSIX locale's character set.
constexpr const char* asciiCodeSetNames[] = {"ANSI_X3.4-1968", "ASCII", "US-ASCII"};

// Spellings of Shift_JIS, compared in upper case without '-' and '_'. A Shift_JIS locale reads
// and writes the files of Japanese Windows, whose code page has the NEC and IBM rows and reads
// 5C and 7E as ASCII; glibc's SHIFT_JIS has no such rows, so it would turn ① or ～ into '?', and
// reads 5C and 7E as the yen sign and the overline.
constexpr const char* shiftJisNames[] = {"SHIFTJIS",     "SJIS",      "XSJIS", "MSKANJI",
                                         "CSSHIFTJIS",   "CP932",     "MS932", "WINDOWS31J",
                                         "CSWINDOWS31J", "WINDOWS932"};

std::string comparableName(const char* name) {
    std::string out;
    for (const char* p = name; *p != '\0'; ++p) {
        const char c = *p;
        if (c == '-' || c == '_') {
            continue;
        }
        // Locale-free upper case: code set names are ASCII.
        out += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return out;
}

bool isShiftJis(const char* name) {
    const std::string comparable = comparableName(name);
    return std::any_of(std::begin(shiftJisNames), std::end(shiftJisNames),
                       [&](const char* spelling) { return comparable == spelling; });
}

bool isAscii(std::u16string_view text) {
    return std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; });
}

bool isAscii(std::string_view bytes) {
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

iconv_t openConverter(const std::string& to, const std::string& from) {
    return iconv_open(to.c_str(), from.c_str());
}

bool isValid(iconv_t converter) {
    return converter != reinterpret_cast<iconv_t>(-1);
}

// One pass of iconv over what is left of the input; reports the errno of a stop, 0 at the end.
struct Pass {
    char* in;
    size_t inLeft;
    size_t written; // bytes of output so far
};

template <typename String> int convertSome(iconv_t converter, Pass& pass, String& out) {
    char* outStart = reinterpret_cast<char*>(out.data());
    const size_t outBytes = out.size() * sizeof(typename String::value_type);
    char* outPtr = outStart + pass.written;
    size_t outLeft = outBytes - pass.written;
    const size_t result = iconv(converter, &pass.in, &pass.inLeft, &outPtr, &outLeft);
    pass.written = static_cast<size_t>(outPtr - outStart);
    return result == iconvFailed ? errno : 0;
}

// Ends a conversion: stateful code pages return to their initial shift state.
template <typename String> void finishConversion(iconv_t converter, size_t& written, String& out) {
    for (;;) {
        char* outStart = reinterpret_cast<char*>(out.data());
        char* outPtr = outStart + written;
        size_t outLeft = out.size() * sizeof(typename String::value_type) - written;
        const size_t result = iconv(converter, nullptr, nullptr, &outPtr, &outLeft);
        written = static_cast<size_t>(outPtr - outStart);
        if (result != iconvFailed || errno != E2BIG) {
            return;
        }
        out.resize(out.size() * 2);
    }
}

std::string systemCodeSetName() {
    const char* name = nl_langinfo(CODESET);
    if (name == nullptr || *name == '\0') {
        return utf8Name;
    }
    for (const char* ascii : asciiCodeSetNames) {
        if (std::strcmp(name, ascii) == 0) {
            return utf8Name;
        }
    }
    if (isShiftJis(name)) {
        return windowsJapaneseName;
    }
    const iconv_t probe = openConverter(name, utf16Name);
    if (!isValid(probe)) {
        return utf8Name;
    }
    iconv_close(probe);
    return name;
}

} // namespace

struct CodePage::Converters {
    iconv_t encoder = reinterpret_cast<iconv_t>(-1);
    iconv_t decoder = reinterpret_cast<iconv_t>(-1);
    // iconv handles carry state; a code page may be shared by every text file of the process.
    std::mutex mutex;
    // Whether ASCII text stands for itself, so that it can skip iconv.
    bool asciiIdentity = false;

    ~Converters() {
        if (isValid(encoder)) {
            iconv_close(encoder);
        }
        if (isValid(decoder)) {
            iconv_close(decoder);
        }
    }
};

namespace {

std::u16string asciiCharacters() {
    std::u16string all;
    for (char16_t c = 0; c < 0x80; ++c) {
        all += c;
    }
    return all;
}

std::string asciiBytes() {
    std::string all;
    for (int b = 0; b < 0x80; ++b) {
        all += static_cast<char>(b);
    }
    return all;
}

} // namespace

CodePage::CodePage(std::string name)
    : name_(std::move(name)), converters_(std::make_unique<Converters>()) {
    converters_->encoder = openConverter(name_, utf16Name);
    converters_->decoder = openConverter(utf16Name, name_);
    if (!isValid(converters_->encoder) || !isValid(converters_->decoder)) {
        throw Exception(u"文字コード " + utf8ToUtf16(name_) + u" は使えません");
    }
    // The fast path must give what iconv gives, in both directions: glibc's SHIFT_JIS, for one,
    // writes the backslash as 5C but reads 5C as the yen sign.
    const std::u16string characters = asciiCharacters();
    const std::string bytes = asciiBytes();
    const std::string encoded = encode(characters);
    const std::u16string decoded = decode(bytes);
    converters_->asciiIdentity =
        std::equal(characters.begin(), characters.end(), encoded.begin(), encoded.end()) &&
        std::equal(bytes.begin(), bytes.end(), decoded.begin(), decoded.end());
}

CodePage::~CodePage() = default;

const CodePage& CodePage::system() {
    static const CodePage page(systemCodeSetName());
    return page;
}

void CodePage::encode(std::u16string_view text, std::string& out) const {
    if (converters_->asciiIdentity && isAscii(text)) {
        out.append(text.begin(), text.end());
        return;
    }
    const std::lock_guard lock(converters_->mutex);
    const iconv_t encoder = converters_->encoder;
    iconv(encoder, nullptr, nullptr, nullptr, nullptr);
    const size_t start = out.size();
    // Room for three bytes a unit covers UTF-8 and the double-byte code pages in one pass.
    out.resize(start + text.size() * 3 + 8);
    Pass pass{reinterpret_cast<char*>(const_cast<char16_t*>(text.data())),
              text.size() * sizeof(char16_t), start};
    while (pass.inLeft > 0) {
        const int error = convertSome(encoder, pass, out);
        if (error == E2BIG) {
            out.resize(out.size() * 2);
        } else if (error != 0) {
            // A character the code page cannot hold (or a lone surrogate) is written as '?'.
            if (pass.written == out.size()) {
                out.resize(out.size() * 2);
            }
            out[pass.written++] = unrepresentable;
            const auto* unit = reinterpret_cast<const char16_t*>(pass.in);
            const size_t unitsLeft = pass.inLeft / sizeof(char16_t);
            const size_t skipped =
                unitsLeft >= 2 && isHighSurrogate(unit[0]) && isLowSurrogate(unit[1]) ? 2 : 1;
            pass.in += skipped * sizeof(char16_t);
            pass.inLeft -= skipped * sizeof(char16_t);
        }
    }
    finishConversion(encoder, pass.written, out);
    out.resize(pass.written);
}

std::string CodePage::encode(std::u16string_view text) const {
    std::string out;
    encode(text, out);
    return out;
}

void CodePage::decode(std::string_view bytes, std::u16string& out) const {
    if (converters_->asciiIdentity && isAscii(bytes)) {
        out.append(bytes.begin(), bytes.end());
        return;
    }
    const std::lock_guard lock(converters_->mutex);
    const iconv_t decoder = converters_->decoder;
    iconv(decoder, nullptr, nullptr, nullptr, nullptr);
    const size_t start = out.size();
    // No common code page makes more UTF-16 units than it had bytes.
    out.resize(start + bytes.size() + 4);
    Pass pass{const_cast<char*>(bytes.data()), bytes.size(), start * sizeof(char16_t)};
    while (pass.inLeft > 0) {
        const int error = convertSome(decoder, pass, out);
        if (error == E2BIG) {
            out.resize(out.size() * 2);
        } else if (error != 0) {
            // An invalid or cut-off byte sequence: one U+FFFD for its first byte, then go on.
            if (pass.written == out.size() * sizeof(char16_t)) {
                out.resize(out.size() * 2);
            }
            out[pass.written / sizeof(char16_t)] = replacementCharacter;
            pass.written += sizeof(char16_t);
            ++pass.in;
            --pass.inLeft;
        }
    }
    finishConversion(decoder, pass.written, out);
    out.resize(pass.written / sizeof(char16_t));
}

std::u16string CodePage::decode(std::string_view bytes) const {
    std::u16string out;
    decode(bytes, out);
    return out;
}

} // namespace chisq
