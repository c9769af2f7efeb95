// The signals that ask a program to end (SIGINT, SIGTERM, SIGHUP; on Windows the console's
// Ctrl+C, Ctrl+Break and close), turned into a close request the event loop handles.
#pragma once

#include <QObject>

class QSocketNotifier;

class SinaisDeFecho : public QObject {
    Q_OBJECT

public:
    // The process's one instance, made (and the handlers installed) at the first call; it
    // belongs to the application object.
    static SinaisDeFecho& Instancia();

    // Takes the signals back. The Firebird client library installs handlers of its own at its
    // first attach, which shut every attachment down and leave the program running; so this
    // is called after each attach. Does nothing before Instancia().
    static void Reinstala();

signals:
    // Emitted on the thread of the event loop, once for each signal taken.
    void FechamentoPedido();

private:
    explicit SinaisDeFecho(QObject* pai);
    void LeSinais();

    QSocketNotifier* aviso_ = nullptr;
};
