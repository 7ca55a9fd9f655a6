# fish completion for vantora-cli

# The command, once one is on the line: the first word that is neither an option nor an
# option's value.
function __vantora_cli_command
    set -l words (commandline -opc)
    set -e words[1]
    while set -q words[1]
        switch $words[1]
            case --device --cable --usb-cable --port --model --timeout
                set -e words[1]
            case '-*'
            case '*'
                echo $words[1]
                return 0
        end
        set -e words[1]
    end
    return 1
end

function __vantora_cli_needs_command
    not __vantora_cli_command >/dev/null
end

function __vantora_cli_using
    contains -- (__vantora_cli_command) $argv
end

# Files with one of the given extensions, and folders to go on in.
function __vantora_cli_files
    set -l token (commandline -ct)
    for path in $token*
        if test -d $path
            echo $path/
        else
            for extension in $argv
                if string match -qi -- "*.$extension" $path
                    echo $path
                    break
                end
            end
        end
    end
end

function __vantora_cli_key_names
    set -l program (commandline -opc)[1]
    $program --key-names 2>/dev/null
end

complete -c vantora-cli -f

# Before the command.
set -l before_command __vantora_cli_needs_command
complete -c vantora-cli -n $before_command -l device -r -F -d 'Serial cable on this device'
complete -c vantora-cli -n $before_command -l cable -x -d 'The link cable' \
    -a 'serial\t"grey TI-GRAPH LINK" black\t"black TI-GRAPH LINK" parallel\t"printer port cable" usb\t"TI-GRAPH LINK USB"'
complete -c vantora-cli -n $before_command -l usb-cable -x -d 'The USB cable: bus:device or serial number'
complete -c vantora-cli -n $before_command -l port -x -a '0 1 2 3' -d 'Port number'
complete -c vantora-cli -n $before_command -l model -x -d 'The calculator' \
    -a 'auto\t"found by a ready check" ti92\tTI-92 ti92p\t"TI-92 Plus" v200\t"Voyage 200" ti89\tTI-89 ti89t\t"TI-89 Titanium"'
complete -c vantora-cli -n $before_command -l timeout -x -d 'Time budget for one byte (ms)'
complete -c vantora-cli -n $before_command -l help -d 'Show the usage'
complete -c vantora-cli -n $before_command -l version -d 'Show the version'

complete -c vantora-cli -n $before_command -a ready -d 'Check that the calculator answers'
complete -c vantora-cli -n $before_command -a dir -d 'List the variables'
complete -c vantora-cli -n $before_command -a get -d 'Receive variables into a file'
complete -c vantora-cli -n $before_command -a romver -d 'Print the ROM version'
complete -c vantora-cli -n $before_command -a backup -d 'Receive a memory backup'
complete -c vantora-cli -n $before_command -a screenshot -d 'Write the screen as a picture'
complete -c vantora-cli -n $before_command -a keys -d 'Press keys on the calculator'
complete -c vantora-cli -n $before_command -a send -d 'Send files to the calculator'
complete -c vantora-cli -n $before_command -a restore -d 'Replace everything with a backup'
complete -c vantora-cli -n $before_command -a os -d "Upgrade a Flash model's OS"
complete -c vantora-cli -n $before_command -a getapp -d 'Receive a Flash application'
complete -c vantora-cli -n $before_command -a version -d 'The model, OS and boot versions'
complete -c vantora-cli -n $before_command -a idlist -d "Print a Flash model's ID list"
complete -c vantora-cli -n $before_command -a clock -d "Print or set a Flash model's clock"
complete -c vantora-cli -n $before_command -a ls -d 'List calculator files in a folder'
complete -c vantora-cli -n $before_command -a info -d 'Describe calculator files'
complete -c vantora-cli -n $before_command -a convert -d 'Convert a text file'
complete -c vantora-cli -n $before_command -a view -d 'Show a text or picture variable'

# The commands' options and files.
complete -c vantora-cli -n '__vantora_cli_using dir' -l long -d 'Add the archived or locked column'
complete -c vantora-cli -n '__vantora_cli_using get' -s o -r -F -d 'The file to write'
complete -c vantora-cli -n '__vantora_cli_using get' -l type -x -d "The variables' type"
complete -c vantora-cli -n '__vantora_cli_using get backup convert' -l comment -x -d "The file's comment"
complete -c vantora-cli -n '__vantora_cli_using convert' -l replace-unknown -d 'Write ? for characters the calculator lacks'
complete -c vantora-cli -n '__vantora_cli_using get' -l no-folders -d 'No folder entries in a group file'
complete -c vantora-cli -n '__vantora_cli_using backup' -s o -x -a '(__vantora_cli_files 92b 89g 9xg v2g)' -d 'The backup file to write'
complete -c vantora-cli -n '__vantora_cli_using screenshot view' -s o -x -a '(__vantora_cli_files bmp png)' -d 'The picture to write'
complete -c vantora-cli -n '__vantora_cli_using getapp' -s o -x -a '(__vantora_cli_files 89k 9xk v2k)' -d 'The Flash file to write'
complete -c vantora-cli -n '__vantora_cli_using keys' -x -a '(__vantora_cli_key_names)'
complete -c vantora-cli -n '__vantora_cli_using send' -l libs -x -a 'ask yes no' -d "Send a Fargo program's libraries"
complete -c vantora-cli -n '__vantora_cli_using send restore' -l force -d 'Send a backup of another ROM version'
complete -c vantora-cli -n '__vantora_cli_using os' -l force -d 'Go on with low batteries'
complete -c vantora-cli -n '__vantora_cli_using restore os' -l yes -d 'Do not ask'
complete -c vantora-cli -n '__vantora_cli_using restore' -l save-first -x -a '(__vantora_cli_files 92b 89g 9xg v2g)' -d 'Back up the calculator first'
complete -c vantora-cli -n '__vantora_cli_using os' -l boot-mode -d 'Send to a calculator that waits for an OS'
complete -c vantora-cli -n '__vantora_cli_using clock' -l set -x -a now -d 'Set the clock'
complete -c vantora-cli -n '__vantora_cli_using send info' -a '(__vantora_cli_files "92?" "89?" "9x?" "v2?" txt)'
complete -c vantora-cli -n '__vantora_cli_using restore' -a '(__vantora_cli_files 92b 89g 9xg v2g)'
complete -c vantora-cli -n '__vantora_cli_using os' -a '(__vantora_cli_files 89u 9xu v2u)'
complete -c vantora-cli -n '__vantora_cli_using view' -a '(__vantora_cli_files 92t 92i 89t 89i 9xt 9xi v2t v2i)'
complete -c vantora-cli -n '__vantora_cli_using ls' -a '(__fish_complete_directories)'
complete -c vantora-cli -n '__vantora_cli_using convert' -F
