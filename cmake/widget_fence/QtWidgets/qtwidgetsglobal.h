// Every QtWidgets header includes this one. Modules below ui/ see this file
// first on their include path, so reaching for a widget fails to compile.
#error "QtWidgets is not available below ui/: keep widgets in the ui module"
