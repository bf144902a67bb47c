#!/usr/bin/env bash
# Reads the "TARGET DEPENDENCY" lines that the configuration writes (pa_write_target_graph) and
# fails naming the targets of a cycle. tsort orders a graph without cycles and reports a loop.
set -u
graph=${1:?usage: check_target_graph.sh TARGET_GRAPH_FILE}
[ -s "$graph" ] || { echo "no target graph at $graph"; exit 2; }
if ! loops=$(tsort "$graph" 2>&1 >/dev/null) || [ -n "$loops" ]; then
  echo "the targets link in a cycle:"
  echo "$loops"
  exit 1
fi
echo "build graph: $(cut -d' ' -f1 "$graph" | sort -u | wc -l) targets, no cycle"
