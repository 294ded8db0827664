#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "LinkDialog.h"

namespace lm
{

// The contact dialog: links to the maker's feedback, bug-report and inquiry forms.
class Contact : public LinkDialog
{
public:
    explicit Contact (MorvixMixerProcessor& processor);
    ~Contact() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Contact)
};

} // namespace lm
