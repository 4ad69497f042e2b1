# R's chisq.test(simulate.p.value = TRUE) on a table file of the program's (line 1 the columns,
# line 2 the rows, then the counts column by column), timed inside R so that R's start-up is left
# out: prints the CPU time (user + system) of the call and the p-value.
#
#   Rscript bench/monte_carlo_r.R TABLE B
args <- commandArgs(trailingOnly = TRUE)
values <- as.numeric(readLines(args[1], warn = FALSE))
table <- matrix(values[-(1:2)], nrow = values[2], ncol = values[1])
replicates <- as.integer(args[2])
set.seed(1)
before <- proc.time()
test <- chisq.test(table, simulate.p.value = TRUE, B = replicates)
spent <- proc.time() - before
cat(sprintf("%.3f %.6f\n", spent[["user.self"]] + spent[["sys.self"]], test$p.value))
