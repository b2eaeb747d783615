#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Main Form"));
    window.resize(1080, 720);
    window.show();
    return app.exec();
}
