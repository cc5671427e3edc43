# Shared by the benchmark scripts: rows for the results table and their statistics.
# row FIGURE VALUE TARGET appends to $results and echoes the figure.
row() { echo "$1|$2|$3" >>"$results"; echo "  $1: $2 (target $3)"; }
# Median and spread of the numbers on stdin, one a line: "median (min-max)".
spread() { sort -g | awk '{ v[NR] = $1 } END { printf "%s (%s-%s)", v[int((NR + 1) / 2)], v[1], v[NR] }'; }
# The value of NAME=value on each line of stdin.
field() { sed -n "s/.*[ ^]$1=\([^ ]*\).*/\1/p"; }
