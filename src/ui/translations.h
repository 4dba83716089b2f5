// Qt's own Chinese translations (standard buttons of message boxes, the
// colour and file dialogs).
#pragma once

class QCoreApplication;

namespace lasmira {

// Installs "qtbase_zh_CN" from Qt's translations folder. False when the
// translation is not installed (the dialogs then keep Qt's English texts).
bool installQtTranslations(QCoreApplication& app);

}  // namespace lasmira
