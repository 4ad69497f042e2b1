#pragma once

#include "table/grid.h"

#include <string>
#include <vector>

namespace chisq::test {

// Writes down every call it gets, in order, as short words: "counts", "cell 2,3", "width 1",
// "current", "reset".
class RecordingObserver : public GridObserver {
  public:
    std::vector<std::string> calls;

    void countsChanged() override { calls.push_back("counts"); }
    void cellChanged(int32_t col, int32_t row) override {
        calls.push_back("cell " + std::to_string(col) + "," + std::to_string(row));
    }
    void columnWidthChanged(int32_t col) override {
        calls.push_back("width " + std::to_string(col));
    }
    void currentCellChanged() override { calls.push_back("current"); }
    void cellsReset() override { calls.push_back("reset"); }
};

} // namespace chisq::test
