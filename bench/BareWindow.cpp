// The yardstick of the start-up bench: a bare Qt Widgets window, started as the program is, that
// reports its first frame on stdout the way the splash does. It links Qt Widgets alone.

#include <QApplication>
#include <QWidget>

#include <cstdio>

namespace
{

class TBareWindow : public QWidget
{
protected:
    void paintEvent(QPaintEvent*) override
    {
        if (FReported)
            return;
        FReported = true;
        std::fputs("bare window: first frame shown\n", stdout);
        std::fflush(stdout);
    }

private:
    bool FReported = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TBareWindow window;
    window.resize(1080, 720);
    window.show();
    return app.exec();
}
