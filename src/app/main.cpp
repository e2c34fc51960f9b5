// The application's entry point.
#include <QApplication>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName("Cobaltine");
    QApplication::setOrganizationDomain("cobaltine.org");
    return 0;
}
