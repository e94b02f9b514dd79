// The yardstick of the start-up benchmark: a bare Qt Widgets window with ten empty tabs, started
// the same way as the tool.

#include <QApplication>
#include <QTabWidget>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QTabWidget window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    for (int i = 0; i < 10; ++i) {
        window.addTab(new QWidget, QStringLiteral("Page %1").arg(i));
    }
    window.resize(640, 480);
    window.show();
    return QApplication::exec();
}
