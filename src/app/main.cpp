#include "app/application_start.h"
#include "app/t_form1.h"

#include <QApplication>
#include <clocale>

int main(int argc, char** argv) {
    // Files are written in the code page of the user's locale.
    std::setlocale(LC_ALL, "");
    QApplication application(argc, argv);
    chisq::prepareApplication(application);
    chisq::TForm1 form;
    form.show();
    return application.exec();
}
