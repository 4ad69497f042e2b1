#!/usr/bin/python3
"""The batch command's job done with NumPy and SciPy, as the yardstick of scripts/bench.sh:
read a table file (column count, row count, then the cells column by column), run
chi2_contingency and write the same report layout. Usage: scipy_report.py TABLE REPORT"""
import sys

import numpy as np
from scipy.stats import chi2_contingency


def main(table_name, report_name):
    with open(table_name, "rb") as table:
        values = np.loadtxt(table, dtype=np.int64)
    cols, rows = int(values[0]), int(values[1])
    counts = values[2:2 + cols * rows].reshape(cols, rows).T
    statistic, _, df, expected = chi2_contingency(counts, correction=False)
    with open(report_name, "wb") as report:
        report.write("入力データ\r\n".encode())
        np.savetxt(report, counts, fmt="%5d", delimiter="", newline="\r\n")
        report.write(b"\r\ne = \r\n")
        np.savetxt(report, expected, fmt="%7.1f", delimiter="", newline="\r\n")
        report.write(b"\r\nChi square = %8.2f      df = %d\r\n" % (statistic, df))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
