#!/usr/bin/env bash
# Renders a capture on a Slurm cluster: an array job of one task a part (player --capture FILE
# --part K/N, each on a node of its own or beside others), and the join (player --join FILE with
# every part's name) as a job that starts once every task has ended, however it ended: a part
# that failed is then named by the join as missing, and is run again alone with --only K (its
# part is rendered on the same plan, and a new join follows).
#
#   scripts/slurm-render.sh [OPTIONS] FILE [PLAYER OPTIONS...]
#
#   -n, --parts N        split in N parts (default 4)
#   --only K[,K...]      submit only these parts (and the join), to run a failed part again
#   -c, --cpus C         cores a part's task asks for (default 1): llvmpipe draws on as many
#   --player PATH        the player program (default: player on PATH, else build/release's)
#   --wait               wait for the join and end with its exit status
#
# The jobs run in the current folder, which holds data.ky and must be shared by the nodes: the
# parts, their plan (FILE.Nparts.plan) and the logs (FILE.partK.log, FILE.join.log) go beside
# FILE. The player options (-w, --fps, --crf, -m, --from, --to, --overwrite) are the same for
# every part; --overwrite goes to the join too. sbatch's own SBATCH_* variables (SBATCH_PARTITION,
# SBATCH_ACCOUNT, SBATCH_TIMELIMIT...) choose where the jobs run. Prints the jobs' ids.
set -euo pipefail

usage() { sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2; exit 2; }

parts=4
only=
cpus=1
player=
wait=()
while (($#)); do
  case $1 in
    -n|--parts) parts=${2:?}; shift 2 ;;
    --only) only=${2:?}; shift 2 ;;
    -c|--cpus) cpus=${2:?}; shift 2 ;;
    --player) player=${2:?}; shift 2 ;;
    --wait) wait=(--wait); shift ;;
    -h|--help) usage ;;
    --) shift; break ;;
    -*) echo "slurm-render.sh: unknown option $1" >&2; usage ;;
    *) break ;;
  esac
done
(($# >= 1)) || usage
file=$1
shift
[[ $parts =~ ^[1-9][0-9]{0,2}$ ]] || { echo "slurm-render.sh: --parts takes 1 to 999" >&2; exit 2; }
[[ $cpus =~ ^[1-9][0-9]*$ ]] || { echo "slurm-render.sh: --cpus takes a number" >&2; exit 2; }
if [ -z "$only" ]; then
  only="1-$parts"
else
  IFS=, read -ra wanted <<<"$only"
  for k in "${wanted[@]}"; do
    [[ $k =~ ^[1-9][0-9]*$ ]] && ((k <= parts)) ||
      { echo "slurm-render.sh: --only takes parts from 1 to $parts" >&2; exit 2; }
  done
fi
if [ -z "$player" ]; then
  player=$(command -v player || true)
  [ -n "$player" ] || player=$(cd "$(dirname "$0")/.." && pwd)/build/release/player/player
fi
[ -x "$player" ] || { echo "slurm-render.sh: no player program at $player (--player PATH)" >&2; exit 2; }
player=$(cd "$(dirname "$player")" && pwd)/$(basename "$player")

overwrite=()
for option in "$@"; do
  [ "$option" != --overwrite ] || overwrite=(--overwrite)
done

# Each task renders its part, llvmpipe drawing on the cores it was given.
part_command="LP_NUM_THREADS=\${SLURM_CPUS_PER_TASK:-1} exec $(printf '%q ' "$player" --capture "$file" "$@")"
part_command+="--part \"\$SLURM_ARRAY_TASK_ID/$parts\""
array=$(sbatch --parsable --job-name=ky-part --array="$only" --cpus-per-task="$cpus" \
  --output="$file.part%a.log" --wrap="$part_command")
array=${array%%;*}

# The join names every part, so that one missing is named.
names=()
for ((k = 1; k <= parts; ++k)); do
  names+=("$(printf '%s.%0*dof%d.mkv' "$file" "${#parts}" "$k" "$parts")")
done
join_command="exec $(printf '%q ' "$player" --join "$file" "${names[@]}" "${overwrite[@]}")"
echo "parts: job $array (tasks $only of $parts)"
join=$(sbatch --parsable "${wait[@]}" --job-name=ky-join --dependency="afterany:$array" \
  --output="$file.join.log" --wrap="$join_command") || status=$?
echo "join: job ${join%%;*}"
exit "${status:-0}"
