#pragma once

namespace chisq {

class Grid;
class Printer;
class ProgressReporter;

// Prints the counts of the grid's data cells: two empty lines, "Data =", then per data row an
// empty line and the row's counts as integer fields of width 7, in "ＭＳ 明朝" at 16 points.
// Every count is read before the job starts, so a cell that is not a count raises EConvertError
// and nothing is printed. A failure once the job has started discards the job, so the printer is
// free for the next print. The reporter, if any, hears the counts read and then the counts placed,
// and may stop the command with ECancelled: a job already started is then discarded.
void printListing(const Grid& grid, Printer& printer, ProgressReporter* progress = nullptr);

} // namespace chisq
