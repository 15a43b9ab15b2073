Msg(O Msg(O Msg(O Msg(O Msg(O Msg(O Msg(O Msg(O Msg(O Msg(O Msg(O Msg(O Msg(O Msg(O Msg(O Msg(O Msg(O Msg(O Msg(O Msg(O Msg(O Msg(O Msg(O Msg(O 
events all