# The cross prefix's parts, as scripts/windows/toolchain stamps them
# (share/vadovada/built-<part> once a part is installed). Sourced by the
# scripts that use the prefix: a prefix is used only when every part is there.

WIN_PARTS=(zlib libzip libxlsxwriter qtbase qtshadertools qtsvg qtdeclarative)

# prefix_missing_parts PREFIX: the parts without a stamp, one line each.
prefix_missing_parts() {
  local p
  for p in "${WIN_PARTS[@]}"; do
    [ -f "$1/share/vadovada/built-$p" ] || echo "$p"
  done
}

# prefix_stamps PREFIX: how many parts have their stamp.
prefix_stamps() {
  local p n=0
  for p in "${WIN_PARTS[@]}"; do
    [ -f "$1/share/vadovada/built-$p" ] && n=$((n + 1))
  done
  echo "$n"
}
