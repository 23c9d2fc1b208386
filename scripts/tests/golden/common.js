  function menu_logoff_click() {
      window.location.href="qv.exe";
  }
  function menu_item_click(oForm) {
      oForm.submit();
  }
  function qv_help_topic(sTopic) {
      window.open("qvhlp.exe?uuc=0&lng=eng&htpc=" + sTopic, "qv_help", "status=no,menubar=no,toolbar=no,locationbar=no,personalbar=no,scrollbars=yes,Width=500,Height=550");
  }
  function qv_about() {
      window.open("qvabout.exe?uuc=0&lng=eng", "qvabout", "status=no,menubar=no,toolbar=no,locationbar=no,personalbar=no,scrollbars=yes,Width=380,Height=380");
  }
