#pragma once

// What every window test uses: the real main window, the modal dialogs it shows, scratch files
// named the way its dialogs take them, snapshots of its grid, the worked example as typed into
// the grid, and the registration of its test class in the window tests' program.

#include "support/grid_snapshot.h"
#include "support/scratch_files.h"
#include "support/window/modal_driver.h"
#include "support/window/window_fixture.h"
#include "support/window/window_test_main.h"
#include "support/worked_example.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace chisq::test {

// The path of the file `name` in dir.
inline QString pathIn(const ScratchDir& dir, const char* name) {
    return QString::fromStdString((dir / name).string());
}

// The worked example's data cells, row by row, as a user types them.
inline const std::vector<QStringList> workedTable = [] {
    std::vector<QStringList> rows;
    for (const auto& row : workedRows) {
        rows.emplace_back();
        for (const std::u16string& cell : row) {
            rows.back().append(QString::fromStdU16String(cell));
        }
    }
    return rows;
}();

} // namespace chisq::test

using chisq::CellPos;
using chisq::TForm1;
using chisq::test::GridSnapshot;
using chisq::test::ModalWatch;
using chisq::test::pathIn;
using chisq::test::readBytes;
using chisq::test::ScratchDir;
using chisq::test::SeenFileDialog;
using chisq::test::SeenMessageBox;
using chisq::test::WindowFixture;
using chisq::test::workedReport;
using chisq::test::workedTable;
using chisq::test::workedTableFile;
using chisq::test::writeBytes;
