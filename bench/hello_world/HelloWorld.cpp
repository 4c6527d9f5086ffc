// The reference of the start-up benchmark: a plain Qt Widgets window that keeps its place in
// its settings, as small as a hello world gets.
#include <QApplication>
#include <QLabel>
#include <QSettings>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QSettings settings(QStringLiteral("QuorvelBench"), QStringLiteral("HelloWorld"));
    QLabel label(QStringLiteral("Hello world"));
    label.setWindowTitle(QStringLiteral(" Hello world"));
    label.restoreGeometry(settings.value(QStringLiteral("geometry")).toByteArray());
    label.show();
    settings.setValue(QStringLiteral("geometry"), label.saveGeometry());
    return application.exec();
}
