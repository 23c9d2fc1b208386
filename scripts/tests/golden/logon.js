  function nav_item_click(oForm, sItem) {
      oForm.fcb.value = sItem;
      oForm.submit();
  }
  function form_submit(oForm) {
      oForm.submit();
  }
