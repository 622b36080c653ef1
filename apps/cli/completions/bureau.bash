# bash completion for bureau: commands, their options, native function names
# (asked of the program itself) and files.

_bureau() {
    local cur prev words cword
    _init_completion || return

    local commands="call run list edit kalender adressen serienbrief convert print help"
    local command="" i
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
            -*) ;;
            *) command=${words[i]}; break ;;
        esac
    done

    if [[ -z $command ]]; then
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "--help --version" -- "$cur"))
        else
            COMPREPLY=($(compgen -W "$commands" -- "$cur"))
        fi
        return
    fi

    case $command in
        call)
            # The function's name is the first word after the options.
            local seen=0 j
            for ((j = i + 1; j < cword; j++)); do
                [[ ${words[j]} == -* ]] || seen=1
            done
            if ((seen)); then
                _filedir
            elif [[ $cur == -* ]]; then
                COMPREPLY=($(compgen -W "--typed --batch --help --" -- "$cur"))
            else
                COMPREPLY=($(compgen -W "$("${words[0]}" list 2>/dev/null)" -- "${cur^^}"))
            fi
            ;;
        run)
            case $prev in
                -e) return ;;
            esac
            if [[ $cur == -* ]]; then
                COMPREPLY=($(compgen -W "-e -i --utf8 --allow-bytecode --help --" -- "$cur"))
            else
                _filedir lua
            fi
            ;;
        convert)
            case $prev in
                --eol) COMPREPLY=($(compgen -W "lf crlf" -- "$cur")); return ;;
                --paper) COMPREPLY=($(compgen -W "a4 letter" -- "$cur")); return ;;
                --width|--page-length|--top-margin|--left-margin|--bottom-margin|--title) return ;;
                --codes) _filedir; return ;;
                -d|--directory) _filedir -d; return ;;
            esac
            if [[ $cur == -* ]]; then
                COMPREPLY=($(compgen -W "--to-text --to-doc --to-pdf --to-html --utf8 --translit --eol --paragraphs --width --codes --page-length --top-margin --left-margin --bottom-margin --paper --title -d --directory --help" -- "$cur"))
            else
                _filedir
            fi
            ;;
        print)
            case $prev in
                --lines|--page-length|--top-margin|--left-margin|--bottom-margin|--title) return ;;
                --paper) COMPREPLY=($(compgen -W "a4 letter" -- "$cur")); return ;;
                --codes|-o|--output) _filedir; return ;;
            esac
            if [[ $cur == -* ]]; then
                COMPREPLY=($(compgen -W "--codes --pdf --lines --page-length --top-margin --left-margin --bottom-margin --paper --title -o --output --help" -- "$cur"))
            else
                _filedir
            fi
            ;;
        list)
            COMPREPLY=($(compgen -W "--help" -- "$cur"))
            ;;
        edit)
            case $prev in
                --keys) _filedir; return ;;
            esac
            if [[ $cur == -* ]]; then
                COMPREPLY=($(compgen -W "--keys --dump --dump=ansi --help" -- "$cur"))
            else
                _filedir
            fi
            ;;
        kalender)
            case $prev in
                --keys|--ics) _filedir; return ;;
                --land) COMPREPLY=($(compgen -W "BW BY BE BB HB HH HE MV NI NW RP SL SN ST SH TH" -- "${cur^^}")); return ;;
            esac
            COMPREPLY=($(compgen -W "--keys --dump --dump=ansi --text --ics --land --legal --help" -- "$cur"))
            ;;
        adressen)
            case $prev in
                --db|--import|--export|--keys) _filedir; return ;;
                --sort) COMPREPLY=($(compgen -W "name ort plz" -- "$cur")); return ;;
                --suche|--gruppe|--limit|--offset) return ;;
            esac
            COMPREPLY=($(compgen -W "--db --import --export --list --suche --gruppe --sort --limit --offset --komma --vcard4 --keys --dump --help" -- "$cur"))
            ;;
        serienbrief)
            case $prev in
                --daten|--db|-d|--directory|--pdf|--codes|-o|--output) _filedir; return ;;
                --paper) COMPREPLY=($(compgen -W "a4 letter" -- "$cur")); return ;;
                --gruppe|--suche) return ;;
            esac
            if [[ $cur == -* ]]; then
                COMPREPLY=($(compgen -W "--daten --db --gruppe --suche -d --directory --pdf --paper --print --codes -o --output --help" -- "$cur"))
            else
                _filedir
            fi
            ;;
        help)
            COMPREPLY=($(compgen -W "$commands" -- "$cur"))
            ;;
    esac
} &&
    complete -F _bureau bureau
