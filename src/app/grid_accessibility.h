#pragma once

class QTableView;

namespace chisq {

// Tells screen readers what the window and its grid are: the main window is a frame, the grid a
// table whose cells are made for the reader as it asks for them and let go again, so that what a
// reader has read never piles up (closing the window, a load, a row or column deleted cost no
// more than the cells on the screen). Installing twice does nothing more.
void installWindowAccessibility();

// A screen reader is told that the grid's current cell has the keyboard focus, or has lost it.
void announceCurrentCellFocus(QTableView& view, bool focused);

} // namespace chisq
