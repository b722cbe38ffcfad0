#pragma once

// Qt's own texts (the file dialogs' "Ver en", "Abrir", "Cancelar", the
// text fields' menus) in Spanish, like the rest of the interface, whatever
// the system's language. Interface thread, once, before any window shows.

class QCoreApplication;

namespace ruvo {

// Installs Qt's Spanish translations on the application and makes Spanish
// the default locale. False when the translation files are missing (Qt then
// speaks English); the program goes on.
bool installSpanishTranslations(QCoreApplication& application);

} // namespace ruvo
