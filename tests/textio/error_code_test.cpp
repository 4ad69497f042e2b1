/*
 * Checks how errno values become the numeric codes the messages use. Several errno values share
 * one code, and both EHOSTDOWN and 0 give 31. For ENOENT the path is examined as well: a missing
 * parent folder, or a parent that is a file, turns code 2 into 3.
 */
#include "support/scratch_files.h"
#include "textio/io_errors.h"

#include <cerrno>
#include <gtest/gtest.h>

namespace chisq {
namespace {

struct Mapping {
    int error;
    int32_t code;
};

const Mapping mappings[] = {
    {ENOENT, 2},     {ENOTDIR, 3},  {EMFILE, 4},         {ENFILE, 4},   {EACCES, 5},
    {EPERM, 5},      {EROFS, 5},    {EISDIR, 5},         {EBADF, 6},    {EWOULDBLOCK, 32},
    {EPIPE, 109},    {ENOSPC, 112}, {EDQUOT, 112},       {EEXIST, 80},  {EINVAL, 87},
    {EFBIG, 223},    {EIO, 1117},   {ENAMETOOLONG, 206}, {ELOOP, 1921}, {ENXIO, 1167},
    {EHOSTDOWN, 31}, {0, 31},
};

TEST(ErrorCode, MapsErrnoToTheCodesTheMessagesKnow) {
    for (const Mapping& m : mappings) {
        EXPECT_EQ(ioCodeForErrno(m.error), m.code) << m.error;
    }
}

TEST(ErrorCode, MissingEntryIsAMissingFolderWhenItsFolderIsMissing) {
    const test::ScratchDir dir;
    test::writeBytes(dir / "file", "x");
    const std::string base = dir.path().string();
    EXPECT_EQ(ioCodeForPathErrno(ENOENT, base + "/absent"), 2);
    EXPECT_EQ(ioCodeForPathErrno(ENOENT, base + "/no-folder/absent"), 3);
    // A path that runs through a regular file counts as a missing folder, code 3, just like a
    // folder that does not exist.
    EXPECT_EQ(ioCodeForPathErrno(ENOENT, base + "/file/absent"), 3);
    // A bare name is resolved against the working folder, where its parent exists, so it stays 2.
    EXPECT_EQ(ioCodeForPathErrno(ENOENT, "absent-in-the-working-folder"), 2);
    // Only ENOENT looks at the path: EACCES stays 5 even though the folder is missing.
    EXPECT_EQ(ioCodeForPathErrno(EACCES, base + "/no-folder/absent"), 5);
}

} // namespace
} // namespace chisq
