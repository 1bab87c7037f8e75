#include "shell/core/ProgramDir.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char **argv)
{
    prepareProcess();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quendo"));
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("Quendo 商务管理系统"));
    auto *label = new QLabel(QStringLiteral("Quendo 商务管理系统"), &w);
    label->setAlignment(Qt::AlignCenter);
    w.setCentralWidget(label);
    w.resize(1024, 700);
    w.show();
    return app.exec();
}
