# zsh -f zsh_complete.zsh FPATH_DIR LINE
# Prints, one a line and sorted, what zsh's completion system offers for LINE
# (a Tab at its end) with the completion functions of FPATH_DIR: an interactive
# zsh on a pseudo-terminal, whose compadd also prints what it adds.
zmodload zsh/zpty
zpty qm zsh -f -i
zpty -w qm "PROMPT= RPROMPT=; fpath=(${(q)1} \$fpath); autoload -Uz compinit; compinit -u -D"
zpty -w qm 'bindkey "^I" complete-word; zstyle ":completion:*" insert-tab false'
# -O, -A and -D only fill arrays: they add nothing to show.
zpty -w qm 'compadd() { if [[ ${@[1,(i)(-|--)]} == *-(O|A|D)\ * ]]; then builtin compadd "$@"; return; fi
  local -a qm_hits; builtin compadd -A qm_hits "$@"; builtin compadd "$@"
  (( $#qm_hits )) && print -rl -- "" "QMHIT:"${^qm_hits}; }'
zpty -w qm 'comppostfuncs=(exit)'
zpty -w -n qm "$2"$'\t'
local out line
while zpty -r qm line; do out+=$line; done
zpty -d qm
print -r -- $out | tr -d '\r' | sed -n 's/^QMHIT://p' | LC_ALL=C sort -u
