#pragma once

class QCoreApplication;

namespace velmor {

// Qt's own texts (standard buttons, dialogs, context menus) in Brazilian Portuguese, from the
// translations the system installs. False when they are not installed: the program goes on
// with Qt's English texts.
bool instalarTraducaoQt(QCoreApplication *app);

} // namespace velmor
