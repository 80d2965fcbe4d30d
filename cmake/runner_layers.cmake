# The folders of the test runner, bottom to top: each may include (and links) only the folders
# before it. The build's link chain and the include_layers check both read this list.
set(golden_runner_layers vocabulary options console report execution entry)
