#!/usr/bin/env bash
# slurm-convert.sbatch TABLE_LIST: one task of a Slurm job array converts the table on
# line $SLURM_ARRAY_TASK_ID of TABLE_LIST (one path per line, as the compute nodes see
# it). Submit one task per line, at most 50 running at once:
#   sbatch --array=1-"$(wc -l < tables.txt)"%50 scripts/slurm-convert.sbatch tables.txt
# The task's exit code is the table's status (sacct -j JOB -o JobID,State,ExitCode);
# its log names the table, the status and the failed stage. Nodes without a display
# render under xvfb-run (Debian packages xvfb and xauth). OUTLINE_EXTRUDE names the
# program when it is not outline-extrude on the PATH.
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

display=()
[ -n "${DISPLAY:-}" ] || display=(xvfb-run -a)
status=0
"${display[@]}" "${OUTLINE_EXTRUDE:-outline-extrude}" "$table" || status=$?

# One table per process: a status s of the program is the low byte of -(stage + 100).
stage=$((256 - status - 100))
if [ "$status" -eq 0 ]; then
  echo "$table: converted"
elif [ "$stage" -ge 2 ] && [ "$stage" -le 10 ]; then
  echo "$table: failed with status $status (stage $stage)"
else
  echo "$table: failed with status $status (killed, or could not start)"
fi
exit "$status"
