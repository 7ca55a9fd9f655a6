# vantora-cli's completion for bash, zsh and fish, each where its shell looks below the prefix.
# bash-completion names its folder; it lies below bash-completion's own prefix, so the part
# after that prefix is kept and put below ours.
set(VANTORA_BASH_COMPLETION_DIR share/bash-completion/completions)
pkg_get_variable(bash_completion_dir bash-completion completionsdir)
pkg_get_variable(bash_completion_prefix bash-completion prefix)
if(bash_completion_dir AND bash_completion_prefix)
  string(FIND "${bash_completion_dir}" "${bash_completion_prefix}/" at)
  if(at EQUAL 0)
    string(LENGTH "${bash_completion_prefix}/" skip)
    string(SUBSTRING "${bash_completion_dir}" ${skip} -1 VANTORA_BASH_COMPLETION_DIR)
  endif()
endif()

set(completion ${PROJECT_SOURCE_DIR}/packaging/completion)
install(FILES ${completion}/vantora-cli.bash DESTINATION ${VANTORA_BASH_COMPLETION_DIR} RENAME vantora-cli)
install(FILES ${completion}/_vantora-cli DESTINATION share/zsh/vendor-completions)
install(FILES ${completion}/vantora-cli.fish DESTINATION share/fish/vendor_completions.d)
