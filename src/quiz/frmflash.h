#pragma once

#include "forms/form.h"

// The quiz window.
class frmFlash : public forms::Form
{
    Q_OBJECT

public:
    explicit frmFlash(QWidget *parent = nullptr);

    void load() override;
};
