#!/bin/bash
# vantora-cli's completion loads in bash, zsh and fish and completes there what vantora-cli
# takes: its commands (as its usage names them), the cables and models it accepts, the key
# names it lists, and calculator files.
# usage: completion_test.sh SOURCE-FOLDER BIN-FOLDER
set -u

completion=$1/packaging/completion
bin=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/checks.sh"
scratch=$(mktemp -d /tmp/vantora-completion-XXXXXX)
trap 'rm -rf "$scratch"' EXIT
# The completion asks the vantora-cli being completed for its key names: this build's.
export PATH=$bin:$PATH HOME=$scratch XDG_CONFIG_HOME=$scratch/config XDG_DATA_HOME=$scratch/data

for shell in bash zsh fish; do
  command -v $shell > /dev/null || { echo "FAIL: $shell is not installed (scripts/install-deps.sh)"; exit 1; }
done
bash_completion=/usr/share/bash-completion/bash_completion
[ -f $bash_completion ] || { echo "FAIL: bash-completion is not installed (scripts/install-deps.sh)"; exit 1; }

bash -n "$completion/vantora-cli.bash" || fail "bash -n vantora-cli.bash"
zsh -n "$completion/_vantora-cli" || fail "zsh -n _vantora-cli"
fish -n "$completion/vantora-cli.fish" || fail "fish -n vantora-cli.fish"

# What each shell offers at the end of a command line, one a line, sorted.
complete_bash() {
  bash -c '
    . '"$bash_completion"'
    . "$1/vantora-cli.bash"
    read -ra COMP_WORDS <<< "$2"
    [[ $2 == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) COMP_LINE=$2 COMP_POINT=${#2}
    _vantora_cli vantora-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" "$1" | sort -u
}
zsh_functions=$scratch/zsh-functions
mkdir -p "$zsh_functions" && cp "$completion/_vantora-cli" "$zsh_functions/"
complete_zsh() {
  timeout 60 zsh -f "$here/zsh_complete.zsh" "$zsh_functions" "$1" | sort -u
}
complete_fish() {
  fish --no-config -c 'source $argv[1]; complete -C $argv[2]' "$completion/vantora-cli.fish" "$1" | cut -f1 | sort -u
}

commands=$(vantora-cli --help | grep -oE '^  [a-z]+( |$)' | tr -d ' ' | sort -u)
keys=$(vantora-cli --key-names | sort -u)
[ "$(echo "$keys" | wc -w)" -ge 20 ] || fail "vantora-cli --key-names lists too few keys: $keys"

# The values offered for --cable and --model are those vantora-cli takes.
for value in $(complete_bash 'vantora-cli --cable ') $(complete_bash 'vantora-cli --model '); do
  vantora-cli --cable "$value" --help > /dev/null 2>&1 || vantora-cli --model "$value" --help > /dev/null 2>&1 ||
    fail "vantora-cli takes neither --cable $value nor --model $value"
done
vantora-cli --cable grey --help > /dev/null 2>&1 && fail "vantora-cli takes --cable grey, which is no cable"

# Calculator files for send, backups for restore, folders for going on.
mkdir -p "$scratch/files/folder"
cd "$scratch/files" || exit 1
touch notes.txt prog.92p group.89g backup.92b picture.png system.89u
send_files=$'backup.92b\nfolder/\ngroup.89g\nnotes.txt\nprog.92p\nsystem.89u'
restore_files=$'backup.92b\nfolder/\ngroup.89g'

for shell in bash zsh fish; do
  same "the commands of vantora-cli --help and $shell's completion" "$commands" "$(complete_$shell 'vantora-cli ')"
  same "$shell's completion after --device X and the commands" "$commands" \
       "$(complete_$shell 'vantora-cli --device /tmp/x ')"
  same "$shell's cables" $'black\nparallel\nserial\nusb' "$(complete_$shell 'vantora-cli --cable ')"
  same "$shell's models" $'auto\nti89\nti89t\nti92\nti92p\nv200' "$(complete_$shell 'vantora-cli --model ')"
  same "$shell's models for ti8" $'ti89\nti89t' "$(complete_$shell 'vantora-cli --cable usb --model ti8')"
  same "$shell's --libs answers" $'ask\nno\nyes' "$(complete_$shell 'vantora-cli send prog.92p --libs ')"
  same "vantora-cli --key-names and $shell's keys" "$keys" "$(complete_$shell 'vantora-cli keys home ')"
  same "$shell's files for send" "$send_files" "$(complete_$shell 'vantora-cli send ' | sed 's|/$||; s|$|/|; /\./s|/$||')"
  same "$shell's files for restore" "$restore_files" \
       "$(complete_$shell 'vantora-cli restore ' | sed 's|/$||; s|$|/|; /\./s|/$||')"
done

finish "vantora-cli completes in bash, zsh and fish"
