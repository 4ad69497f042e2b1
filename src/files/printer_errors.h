#pragma once

#include "textio/errors.h"

#include <cstdint>
#include <string_view>

namespace chisq {

// The printer refused to start a job.
class EPrinter : public Exception {
  public:
    enum class Reason {
        NoDefaultPrinter, // "デフォルト プリンタが存在しません"
        InvalidPrinter,   // "選択したプリンタは有効ではありません"
        AlreadyPrinting,  // "現在印刷中です"
    };

    explicit EPrinter(Reason reason);

    Reason reason() const noexcept { return reason_; }

  private:
    Reason reason_;
};

// A system query failed: "システムエラー。コード：<code>.", a line break, the system's message.
class EOSError : public Exception {
  public:
    EOSError(int32_t code, std::u16string_view systemMessage);

    int32_t code() const noexcept { return code_; }

  private:
    int32_t code_;
};

} // namespace chisq
