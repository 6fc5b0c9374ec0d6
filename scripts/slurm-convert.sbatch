#!/usr/bin/env bash
# slurm-convert.sbatch TABLE_LIST: one task of a Slurm job array converts the table on
# line $SLURM_ARRAY_TASK_ID of TABLE_LIST (one path per line, as the compute nodes see
# it). Submit one task per line, at most 50 running at once:
#   sbatch --array=1-"$(wc -l < tables.txt)"%50 scripts/slurm-convert.sbatch tables.txt
# The task's exit code is the table's status (sacct -j JOB -o JobID,State,ExitCode);
# its log ends with a line naming the table and, for a failure, the stage and what it
# means. The program runs under outline-extrude-with-display (found beside the program,
# else on the PATH), which gives it a private Xvfb (Debian package xvfb) on a node
# without a display that can render, and a shader cache it can write where the
# account's home cannot be written. OUTLINE_EXTRUDE names the program when it is not
# outline-extrude on the PATH.
# scripts/test-slurm runs this job on a one-machine cluster.
#SBATCH --job-name=outline-extrude
#SBATCH --ntasks=1
#SBATCH --cpus-per-task=1
#SBATCH --mem=1G
#SBATCH --time=00:15:00
#SBATCH --output=outline-extrude-%A_%a.log
set -euo pipefail

list=${1:?usage: sbatch --array=1-N slurm-convert.sbatch TABLE_LIST}
task=${SLURM_ARRAY_TASK_ID:?submit as a job array: sbatch --array=1-N}
table=$(sed -n "${task}p" "$list")
if [ -z "$table" ]; then
  echo "slurm-convert: line $task of $list names no table" >&2
  exit 2
fi

program=${OUTLINE_EXTRUDE:-outline-extrude}
with_display=$(dirname "$(command -v "$program" || echo "$program")")/outline-extrude-with-display
[ -x "$with_display" ] || with_display=$(command -v outline-extrude-with-display) || {
  echo "slurm-convert: no outline-extrude-with-display beside $program or on the PATH" >&2
  exit 2
}
status=0
"$with_display" "$program" "$table" || status=$?

# What failed at a stage, in the words of src/names/stages.cpp (batch_recipes_test.py
# compares the two); fails for a number that is no stage.
stage_meaning() {
  case $1 in
    2) echo "the name does not end in .csv" ;;
    3) echo "the table cannot be opened" ;;
    4) echo "no outline could be built" ;;
    5) echo "the .stl file could not be written" ;;
    6) echo "the .ply file could not be written" ;;
    7) echo "the .vtk file could not be written" ;;
    8) echo "the .vtp file could not be written" ;;
    9) echo "a .jpg picture could not be written" ;;
    10) echo "a .png picture could not be written" ;;
    *) return 1 ;;
  esac
}

# One table per process: the status is the low byte of the exit code -(stage + 100).
stage=$((156 - status))
if [ "$status" -eq 0 ]; then
  echo "$table: converted"
elif meaning=$(stage_meaning "$stage"); then
  echo "$table: failed at stage $stage: $meaning (exit -$((stage + 100)), status $status)"
elif [ "$status" -gt 128 ] && signal=$(kill -l $((status - 128)) 2>/dev/null); then
  echo "$table: killed by signal $((status - 128)) (SIG$signal)"
else
  echo "$table: failed with status $status, which no stage gives (the program or outline-extrude-with-display could not start)"
fi
exit "$status"
