#pragma once

// Taking a fuzz input apart, and putting it in a file that the text files can open.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace chisq::fuzz {

// Reads fixed-size values off the front of the input; past its end every value is 0.
class InputReader {
  public:
    InputReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    template <class T> T take() {
        T value{};
        const size_t n = std::min(sizeof(T), size_);
        std::memcpy(&value, data_, n);
        data_ += n;
        size_ -= n;
        return value;
    }

    std::string_view rest() const {
        return std::string_view(reinterpret_cast<const char*>(data_), size_);
    }
    bool empty() const { return size_ == 0; }

  private:
    const uint8_t* data_;
    size_t size_;
};

// A private folder for the files of one fuzzing process, removed at exit.
inline const std::filesystem::path& scratchFolder() {
    static const std::filesystem::path folder = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "chisq-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(scratchFolder(), ignored);
        });
        return std::filesystem::path(pattern);
    }();
    return folder;
}

// Writes the bytes to a file of the scratch folder; its name as the text files take it.
inline std::u16string fileHolding(std::string_view bytes, const char* name) {
    const std::filesystem::path path = scratchFolder() / name;
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), std::streamsize(bytes.size()));
    const std::string text = path.string();
    return std::u16string(text.begin(), text.end());
}

} // namespace chisq::fuzz
