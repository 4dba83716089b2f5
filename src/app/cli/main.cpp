// lasmira-cli: see cli/cli.h.
#include <QCoreApplication>
#include <QStringList>
#include <iostream>

#include "cli/cli.h"

int main(int argc, char* argv[]) {
    // Arguments through Qt so that paths arrive as UTF-8 on every platform.
    QCoreApplication app(argc, argv);
    std::vector<std::string> args;
    const QStringList list = QCoreApplication::arguments();
    for (qsizetype i = 1; i < list.size(); ++i) args.push_back(list[i].toStdString());
    return lasmira::cli::run(args, std::cout, std::cerr);
}
