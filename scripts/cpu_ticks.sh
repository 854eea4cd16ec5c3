# Sourced by the scripts that time their stages. child_ticks prints the CPU time, in clock
# ticks (getconf CLK_TCK a second), of every child this shell has waited for: user + system,
# fields 16 and 17 of /proc/PID/stat. A child's own waited-for children are in it too, so a
# build's compilers count, however deep below ninja they ran.
child_ticks() {
  local stat fields
  stat=$(</proc/$$/stat)
  read -r -a fields <<<"${stat##*) }"
  echo $((fields[13] + fields[14]))
}
