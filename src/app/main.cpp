#include "app/application.h"
#include "app/t_form1.h"

#include <QApplication>
#include <clocale>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    // Answered before Qt starts, so that it works without a display.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::fputs("chisq " CHISQ_VERSION "\n", stdout);
        return 0;
    }
    // Files are written in the code page of the user's locale.
    std::setlocale(LC_ALL, "");
    QApplication application(argc, argv);
    chisq::prepareApplication(application);
    chisq::TForm1 form;
    form.show();
    return application.exec();
}
