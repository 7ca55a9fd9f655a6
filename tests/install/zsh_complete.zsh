#!/usr/bin/zsh -f
# Prints, one a line, what zsh's completion offers at the end of a command line:
# zsh_complete.zsh FUNCTION-FOLDER 'COMMAND LINE'. An interactive zsh on a pseudo-terminal
# completes the line, with compadd wrapped so that every match is printed.
zmodload zsh/zpty || exit 1
folder=$1
line=$2

zpty completer zsh -f -i
# The markers are split in what is typed, so that an echo of it never looks like output.
zpty -w completer 'stty -echo'
zpty -w completer "PS1= PROMPT= RPROMPT=; unsetopt zle_bracketed_paste 2>/dev/null; fpath=(${(q)folder} \$fpath)"
zpty -w completer 'autoload -Uz compinit && compinit -u -D'
zpty -w completer 'zstyle ":completion:*" insert-tab false; bindkey "^I" complete-word'
zpty -w completer 'compadd() {
  if [[ ${@[1,(i)(-|--)]} == *-(O|A|D)\ * ]]; then builtin compadd "$@"; return; fi
  local -a vantora_hits
  builtin compadd -A vantora_hits "$@"
  local hit; for hit in $vantora_hits; do print -r -- "MAT""CH:$hit"; done
  builtin compadd "$@"
}'
zpty -w completer 'comppostfuncs=(vantora_done); vantora_done() { print -r -- "END-OF-""MATCHES"; exit }'
zpty -n -w completer "$line"$'\t'

# The matches come once the completion ran; the shell then exits.
integer found=0
while zpty -r completer output; do
  output=${output//$'\r'/}
  output=${output%$'\n'}
  [[ $output == *END-OF-MATCHES* ]] && { found=1; break; }
  [[ $output == *MATCH:* ]] && print -r -- "${output##*MATCH:}"
done
zpty -d completer
(( found )) || { print -u2 "zsh_complete: the completion did not finish"; exit 1; }
