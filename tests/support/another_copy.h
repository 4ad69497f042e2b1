#pragma once

// Another copy of the program, in a child process, that holds a file open for as long as the
// object lives: reading it (a shared lock) or writing it (an exclusive one).

#include "textio/code_page.h"
#include "textio/text_file.h"

#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace chisq::test {

class AnotherCopy {
  public:
    enum class Holds { Reading, Writing };

    AnotherCopy(const std::u16string& name, Holds holds) {
        if (::pipe(ready_) != 0 || ::pipe(release_) != 0) {
            return;
        }
        child_ = ::fork();
        if (child_ == 0) {
            // Each side keeps only its own ends, so that either sees the other one leave.
            ::close(ready_[0]);
            ::close(release_[1]);
            hold(name, holds);
        }
        ::close(ready_[1]);
        ::close(release_[0]);
        ready_[1] = release_[0] = -1;
        char byte;
        opened_ = child_ > 0 && ::read(ready_[0], &byte, 1) == 1;
    }
    ~AnotherCopy() {
        ::close(release_[1]);
        if (child_ > 0) {
            int status;
            ::waitpid(child_, &status, 0);
        }
        ::close(ready_[0]);
    }
    AnotherCopy(const AnotherCopy&) = delete;
    AnotherCopy& operator=(const AnotherCopy&) = delete;

    // True once the other copy has the file open.
    bool opened() const { return opened_; }

  private:
    [[noreturn]] void hold(const std::u16string& name, Holds holds) {
        holdUntilReleased(name, holds);
        ::_exit(0);
    }

    // The file is closed as the program closes it: a replacement under way is dropped.
    void holdUntilReleased(const std::u16string& name, Holds holds) {
        const CodePage utf8("UTF-8");
        TextFile file(utf8);
        if (holds == Holds::Writing) {
            file.openWrite(name, WriteMode::ReplaceWhenComplete);
        } else {
            file.openRead(name);
        }
        char byte = 'r';
        if (file.isOpen() && ::write(ready_[1], &byte, 1) == 1) {
            // Waits until the parent closes its end.
            (void)!::read(release_[0], &byte, 1);
        }
    }

    int ready_[2] = {-1, -1};
    int release_[2] = {-1, -1};
    pid_t child_ = -1;
    bool opened_ = false;
};

} // namespace chisq::test
