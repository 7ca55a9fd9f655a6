# bash completion for vantora-cli                                    -*- shell-script -*-

_vantora_cli()
{
    local cur prev words cword
    _init_completion || return

    local commands='ready dir get romver backup screenshot keys send restore os getapp version
        idlist clock ls info convert view'
    local calculator_files='@(92?|89?|9x?|v2?)'

    # The values of the options before the command.
    case $prev in
        --cable)
            COMPREPLY=($(compgen -W 'serial black parallel usb' -- "$cur"))
            return
            ;;
        --model)
            COMPREPLY=($(compgen -W 'auto ti92 ti92p v200 ti89 ti89t' -- "$cur"))
            return
            ;;
        --port)
            COMPREPLY=($(compgen -W '0 1 2 3' -- "$cur"))
            return
            ;;
        --device)
            cur=${cur:-/dev/tty}
            _filedir
            return
            ;;
        --usb-cable | --timeout | --type | --comment | --help | --version)
            return
            ;;
    esac

    # The command is the first word that is neither an option nor an option's value.
    local i command='' command_at=0
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
            --device | --cable | --usb-cable | --port | --model | --timeout) ((i++)) ;;
            -*) ;;
            *)
                command=${words[i]}
                command_at=$i
                break
                ;;
        esac
    done

    if [[ -z $command ]]; then
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W '--device --cable --usb-cable --port --model --timeout --help
                --version' -- "$cur"))
        else
            COMPREPLY=($(compgen -W "$commands" -- "$cur"))
        fi
        return
    fi

    # The values of the commands' options.
    case $prev in
        --libs)
            COMPREPLY=($(compgen -W 'ask yes no' -- "$cur"))
            return
            ;;
        --set)
            COMPREPLY=($(compgen -W 'now' -- "$cur"))
            return
            ;;
        --save-first)
            _filedir '@(92b|89g|9xg|v2g)'
            return
            ;;
        -o)
            case $command in
                screenshot | view) _filedir '@(bmp|png)' ;;
                backup) _filedir '@(92b|89g|9xg|v2g)' ;;
                getapp) _filedir '@(89k|9xk|v2k)' ;;
                *) _filedir "$calculator_files" ;;
            esac
            return
            ;;
    esac

    local options=''
    case $command in
        dir) options='--long' ;;
        get) options='-o --type --comment --no-folders' ;;
        backup) options='-o --comment' ;;
        screenshot | getapp | view) options='-o' ;;
        send) options='--libs --force' ;;
        restore) options='--yes --save-first --force' ;;
        os) options='--yes --force --boot-mode' ;;
        clock) options='--set' ;;
        convert) options='--comment --replace-unknown' ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        return
    fi

    case $command in
        keys)
            local program=${words[0]}
            COMPREPLY=($(compgen -W "$("$program" --key-names 2>/dev/null)" -- "$cur"))
            ;;
        send | info) _filedir '@(92?|89?|9x?|v2?|txt)' ;;
        view) _filedir '@(92t|92i|89t|89i|9xt|9xi|v2t|v2i)' ;;
        restore) _filedir '@(92b|89g|9xg|v2g)' ;;
        os) _filedir '@(89u|9xu|v2u)' ;;
        ls) _filedir -d ;;
        convert)
            # The text file first, then the calculator file to write.
            local given=0
            for ((i = command_at + 1; i < cword; i++)); do
                case ${words[i]} in
                    --comment) ((i++)) ;;
                    -*) ;;
                    *) ((given++)) ;;
                esac
            done
            if ((given == 0)); then
                _filedir
            else
                _filedir '@(92t|89t|9xt|v2t)'
            fi
            ;;
    esac
} &&
    complete -F _vantora_cli vantora-cli

# ex: filetype=sh
