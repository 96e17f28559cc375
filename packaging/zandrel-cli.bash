# Bash completion for zandrel-cli: its commands, their options, piece sizes with their suffixes, piece
# counts, and files.

# Completes the word as a file or folder name.
_zandrel_cli_files()
{
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -f -- "$1")
}

# Fills COMPREPLY with what may come at the word being completed of a zandrel-cli command line.
_zandrel_cli()
{
    local current=${COMP_WORDS[COMP_CWORD]}
    local previous=${COMP_WORDS[COMP_CWORD - 1]}
    # "--size=12" reaches us as "--size" "=" "12".
    if [[ $previous == "=" && $COMP_CWORD -ge 2 ]]; then
        previous=${COMP_WORDS[COMP_CWORD - 2]}
    elif [[ $current == "=" ]]; then
        current=""
    fi
    COMPREPLY=()

    # Before the command only options without a value may come, so the first other word is the command.
    local command="" word
    for word in "${COMP_WORDS[@]:1:COMP_CWORD - 1}"; do
        case $word in
            -*) ;;
            *) command=$word; break ;;
        esac
    done

    case $previous in
        --size)
            # A number of 1024-byte blocks, then K (1 block), M (1024 blocks) or G (1048576 blocks).
            if [[ $current =~ ^[0-9]+$ ]]; then
                COMPREPLY=("$current" "${current}K" "${current}M" "${current}G")
            elif [[ $current =~ ^[0-9]+[KMG]$ ]]; then
                COMPREPLY=("$current")
            fi
            return 0
            ;;
        --pieces | --recovery)
            # A number of pieces or a percentage: nothing to offer but the digits typed.
            if [[ $current =~ ^[0-9]+$ ]]; then
                COMPREPLY=("$current")
            fi
            return 0
            ;;
        --target | --name)
            _zandrel_cli_files "$current"
            return 0
            ;;
    esac

    # --no-sync and --debug are for the runs that write: a verify writes and copies nothing.
    local options="-h --help -q --quiet"
    case $command in
        split) options+=" --no-sync --debug --size --pieces --checksum --recovery --name" ;;
        merge) options+=" --no-sync --debug --target" ;;
        "") options+=" --no-sync --debug --version" ;;
    esac
    if [[ $current == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$options" -- "$current")
        return 0
    fi
    if [[ -z $command ]]; then
        mapfile -t COMPREPLY < <(compgen -W "split merge verify repair" -- "$current")
        return 0
    fi
    _zandrel_cli_files "$current"
    return 0
} &&
    complete -F _zandrel_cli zandrel-cli
