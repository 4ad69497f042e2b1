/*
 * Turns the grid into one HTML table, a tr per grid row and a td per cell, each cell's text passed
 * through appendEscaped so its ampersands, angle brackets and double quotes become entities; every
 * row line ends with CR LF.
 */
#include "files/spreadsheet_html.h"

#include "table/grid.h"

#include <string_view>

namespace chisq {

namespace {

void appendEscaped(std::u16string& html, std::u16string_view text) {
    for (const char16_t ch : text) {
        switch (ch) {
        case u'&':
            html += u"&amp;";
            break;
        case u'<':
            html += u"&lt;";
            break;
        case u'>':
            html += u"&gt;";
            break;
        case u'"':
            html += u"&quot;";
            break;
        default:
            html += ch;
        }
    }
}

} // namespace

std::u16string spreadsheetHtml(const Grid& grid) {
    std::u16string html = u"<html><head><meta charset=\"utf-8\"></head><body><table>\r\n";
    for (int32_t row = 0; row < grid.rowCount(); ++row) {
        html += u"<tr>";
        for (int32_t col = 0; col < grid.colCount(); ++col) {
            html += u"<td>";
            // The cell is addressed column first, then row; the outer loop runs over rows, so each
            // tr lists its cells left to right.
            appendEscaped(html, grid.cell(col, row));
            html += u"</td>";
        }
        html += u"</tr>\r\n";
    }
    html += u"</table></body></html>\r\n";
    return html;
}

} // namespace chisq
